#include "credential_backend.h"

namespace CredentialBackend {

// The Credential Manager is part of every Windows user session; a failing call is a failure
// of that call, never a missing store.
QCoro::Task<bool> isReachable()
{
    co_return true;
}

} // namespace CredentialBackend
