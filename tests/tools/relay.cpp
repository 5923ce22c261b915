// Relay for running the Windows engine from the POSIX test tools under an
// emulator: it starts the engine on pipes made here, by a Windows process,
// and copies its own standard input to the engine and the engine's standard
// output and error back, byte for byte and as they come. The engine thus
// meets the pipes an interface on Windows gives it, which its input poll
// can ask how many bytes wait; pipes made outside the emulator cannot be
// asked. The relay ends with the engine, with its exit status.
//
// Usage: quorvane-relay ENGINE [ARGUMENT...]
// The engine's command line is the relay's own with its first word removed,
// so arguments reach the engine exactly as they were quoted.
#include <windows.h>

#include <cstdio>

namespace {

struct Copy {
    HANDLE from;
    HANDLE to;
    bool closeTarget; // close "to" at the end of "from": the engine sees the end of input
};

DWORD WINAPI copyStream(void *arg) {
    Copy *c = static_cast<Copy *>(arg);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(c->from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        DWORD done = 0;
        for (DWORD put = 0; put < got; put += done)
            if (!WriteFile(c->to, buffer + put, got - put, &done, nullptr) || done == 0) goto end;
    }
end:
    if (c->closeTarget) CloseHandle(c->to);
    return 0;
}

// The command line after its first word, parsed as the C runtime parses
// the program name: quoted up to the next quote, or up to white space.
wchar_t *afterFirstWord(wchar_t *line) {
    if (*line == L'"') {
        line++;
        while (*line && *line != L'"') line++;
        if (*line) line++;
    } else {
        while (*line && *line != L' ' && *line != L'\t') line++;
    }
    while (*line == L' ' || *line == L'\t') line++;
    return line;
}

// A pipe whose one end the engine inherits; the relay's end stays private.
bool makePipe(HANDLE &read, HANDLE &write, bool engineReads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    return SetHandleInformation(engineReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
}

} // namespace

int main() {
    wchar_t *command = afterFirstWord(GetCommandLineW());
    if (!*command) {
        fprintf(stderr, "usage: quorvane-relay ENGINE [ARGUMENT...]\n");
        return 2;
    }
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!makePipe(inRead, inWrite, true) || !makePipe(outRead, outWrite, false) ||
        !makePipe(errRead, errWrite, false)) {
        fprintf(stderr, "quorvane-relay: no pipe (error %lu)\n", GetLastError());
        return 2;
    }
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inRead;
    start.hStdOutput = outWrite;
    start.hStdError = errWrite;
    PROCESS_INFORMATION engine = {};
    // wine on a busy machine now and then fails a start with an internal
    // error (1359) that a second try does not meet.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; attempt++) {
        if (attempt) Sleep(500);
        started = CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &engine);
    }
    if (!started) {
        fprintf(stderr, "quorvane-relay: cannot start %ls (error %lu)\n", command, GetLastError());
        return 2;
    }
    // Only the engine holds these ends now, so its end of output is ours.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);

    Copy input = {GetStdHandle(STD_INPUT_HANDLE), inWrite, true};
    Copy output = {outRead, GetStdHandle(STD_OUTPUT_HANDLE), false};
    Copy error = {errRead, GetStdHandle(STD_ERROR_HANDLE), false};
    CloseHandle(CreateThread(nullptr, 0, copyStream, &input, 0, nullptr));
    HANDLE copiers[2] = {CreateThread(nullptr, 0, copyStream, &output, 0, nullptr),
                         CreateThread(nullptr, 0, copyStream, &error, 0, nullptr)};
    WaitForSingleObject(engine.hProcess, INFINITE);
    // Everything the engine wrote is passed on before the relay ends.
    WaitForMultipleObjects(2, copiers, TRUE, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(engine.hProcess, &status);
    // The input copier may still wait on a read: end without it.
    ExitProcess(status);
}
