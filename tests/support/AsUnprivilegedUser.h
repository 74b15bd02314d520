#pragma once

// While alive, file access on this thread is checked as an ordinary user ("nobody") when the
// tests run as root, so permission bits bite as they do for users. Does nothing otherwise.
class AsUnprivilegedUser
{
public:
    AsUnprivilegedUser();
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

private:
    bool m_switched = false;
};
