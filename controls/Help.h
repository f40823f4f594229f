#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace veltora {

// The program's help file, set once at start (the folder's Veltora.html).
void SetHelpFile(const QString& path);
QString HelpFile();

// Shows the help file at the topic's anchor in the help window; a missing file is reported.
void ShowHelpTopic(QWidget* parent, const QString& topic);

// Tests record the topics themselves; an empty function restores the real help window.
using HelpHandler = std::function<void(const QString& topic)>;
void SetHelpHandlerForTesting(HelpHandler handler);

} // namespace veltora
