#pragma once

#include "platform/ProgramFolderAccess.h"

#include <QString>

namespace veltora {

// IoDriverManager runs as root: whoever may change its folder decides what code it loads (Qt
// reads qt.conf and plugins from there), and whoever may change the tuner or the tuner's folder
// decides which program it gives CAP_SYS_RAWIO. The message it ends with when a user other than
// root and the tuner's user may change one of the three, or a folder above them
// (ChangeableByOthers); empty when nobody else may. The tuner's user is its owner; where the
// tuner is root's (a granted one) or missing, the owner of IoDriverManager's own file stands in
// (whose code runs as root anyway). Links to the tuner are followed: the capability goes to the
// file they lead to.
//
// `tunerFd` is the tuner opened at `tuner` (-1: there is none), the descriptor that every later
// change goes through: it must be a regular file with one name, its owner and mode as above,
// and `tuner` must lead to it.
QString FolderRefusal(const QString& program, const QString& tuner, int tunerFd,
                      const GroupUsers& groupUsers = SystemGroupUsers());

} // namespace veltora
