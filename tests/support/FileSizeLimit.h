#pragma once

#include <sys/resource.h>

// While alive, no file of the process may grow past the given size: writes beyond it fail as
// on a full disk (SIGXFSZ is ignored so that they return an error instead).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_saved {};
    bool m_set = false;
};
