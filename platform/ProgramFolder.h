#pragma once

#include <QString>

namespace veltora {

// The folder of the running program, where Veltora.ini, Veltora.txt and the help file live.
// Tests put another folder in its place.
QString ProgramFolder();
void SetProgramFolderForTesting(const QString& folder);

// ProgramFolder() + "/" + name.
QString ProgramFile(const QString& name);

} // namespace veltora
