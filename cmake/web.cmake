# WebAssembly (emscripten): the engine and its tools as programs for node,
# and the engine for a page's Web Worker. SIMD and link-time optimisation
# over every file; the static tables need some 56 MB at the start; the memory grows with the hash table.
add_compile_options(-msimd128 -flto)
set(QUORVANE_WEB_IO ${CMAKE_SOURCE_DIR}/web/engine-io.js)
# Every program of the build is a node program, whole in one file.
add_link_options(-O3 -flto -msimd128 -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
  "SHELL:--pre-js ${QUORVANE_WEB_IO}")
set(QUORVANE_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0 -sSINGLE_FILE=1
  "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/web/node-shebang.js")
# For the page: a factory module, started by the worker glue once per run.
set(QUORVANE_WORKER_LINK -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=QuorvaneEngine
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=callMain)
