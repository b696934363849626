#pragma once

#include <QString>

namespace Parlon::FileSystem {

// Creates one directory; its parent must exist. Returns 0 or the platform's error code
// (EEXIST when it is already there), and records the code as the last system error.
int makeDirectory(const QString &path);

} // namespace Parlon::FileSystem
