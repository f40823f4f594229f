#pragma once

#include "platform/ProgramFolderAccess.h"

#include <QString>

namespace veltora {

// IoDriverManager runs as root: whoever may change its folder decides what code it loads (Qt
// reads qt.conf and plugins from there), and whoever may change the tuner or the tuner's folder
// decides which program it gives CAP_SYS_RAWIO. The message it ends with when a user other than
// root and the tuner's owner may change one of the three; empty when nobody else may. Without a
// tuner the owner of IoDriverManager's own file stands in (whose code runs as root anyway).
// Links to the tuner are followed: the capability goes to the file they lead to.
QString FolderRefusal(const QString& program, const QString& tuner,
                      const GroupUsers& groupUsers = SystemGroupUsers());

} // namespace veltora
