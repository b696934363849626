#include "file_system.h"

#include "system_error.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace Parlon::FileSystem {

int makeDirectory(const QString &path)
{
    const int code = ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno;
    SystemError::record(code);
    return code;
}

} // namespace Parlon::FileSystem
