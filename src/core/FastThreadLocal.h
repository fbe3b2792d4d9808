#pragma once

// For a thread-local read once per file or record: the general form of a
// shared library's thread-local costs a call into the dynamic linker at
// every read, the initial-exec form one instruction. Only for the project's
// own libraries, which are always loaded with the program and never opened
// later (a library opened later cannot take initial-exec variables).
#define RC_FAST_THREAD_LOCAL __attribute__((tls_model("initial-exec")))
