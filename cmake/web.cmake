# WebAssembly (emscripten): the engine and its tools as programs for node,
# and the engine for a page's Web Worker. SIMD and link-time optimisation
# over every file; the static tables need some 56 MB at the start, the
# default hash table 48 MB more; the memory grows with a larger table.
add_compile_options(-msimd128 -flto)
add_link_options(-O3 -flto -msimd128 -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1)
if(QUORVANE_THREADS)
  # Threads are workers over one shared memory. Only JavaScript pays for
  # memory that grows under threads (its views are checked at each use),
  # and the engine's JavaScript runs at input and output only.
  add_compile_options(-pthread)
  add_link_options(-pthread -Wno-pthreads-mem-growth)
  # main() on a thread of its own: the first thread stays free to start the
  # others and to write their output. Workers that wait from the start, for
  # node six (main, the input reader, four search threads). A page's engine
  # has all the workers it may use from the start, as many as its worker
  # asks for (Module.quorvanePoolSize: main, the input reader and the most
  # search threads the page offers): a worker made while the engine runs
  # may never start in some browsers.
  set(QUORVANE_ENGINE_THREADS -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=6)
  set(QUORVANE_WORKER_THREADS -sPROXY_TO_PTHREAD "-sPTHREAD_POOL_SIZE=Module.quorvanePoolSize||3")
endif()
# Every program of the build is a node program, whole in one file (with
# threads, beside the script of its workers).
set(QUORVANE_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0 -sSINGLE_FILE=1
  "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/web/node-shebang.js")
set(QUORVANE_ENGINE_LINK ${QUORVANE_ENGINE_THREADS})
# For the page: a factory module, started by the worker glue (web/engine-worker.js).
set(QUORVANE_WORKER_LINK -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=QuorvaneEngine
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=callMain,wasmMemory ${QUORVANE_WORKER_THREADS})
