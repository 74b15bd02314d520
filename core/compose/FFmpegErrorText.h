#pragma once

#include <QString>

namespace Utils {
// FFmpeg's text for an error code.
QString ff_err_to_str(int error);
}
