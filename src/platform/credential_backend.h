#pragma once

#include <QCoroTask>

// Whether this system has a credential store to talk to at all. QtKeychain says "no backend"
// only for some stores; on Linux without a Secret Service every call fails with a bare "other
// error", the same code a running store gives for a failure of its own. This tells the two
// apart: no store at all means the sign-in keeps its token in a file, a store that failed does
// not. Each system has its own half (credential_backend_linux.cpp, credential_backend_win.cpp).
namespace CredentialBackend {

// True when a credential store answers on this system. Never blocks the GUI thread.
QCoro::Task<bool> isReachable();

} // namespace CredentialBackend
