#pragma once

#include "controls/FileChooser.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace veltora::test {

// Answers every message box while it lives: from the queue of answers, else the default.
// Each request is recorded with its caption, text, icon, buttons and beep.
class ScriptedMessages {
public:
    explicit ScriptedMessages(int defaultAnswer = mbOK)
        : defaultAnswer_(defaultAnswer) {
        SetMessageHandlerForTesting([this](const MessageRequest& r) {
            requests.push_back(r);
            if (onMessage) {
                onMessage(r);
            }
            if (answers.empty()) {
                return defaultAnswer_;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedMessages() { SetMessageHandlerForTesting({}); }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void Answer(int button) { answers.push_back(button); }
    QStringList Texts() const {
        QStringList texts;
        for (const MessageRequest& r : requests) {
            texts << r.text;
        }
        return texts;
    }
    void Clear() { requests.clear(); }

    QList<MessageRequest> requests;
    std::deque<int> answers;
    std::function<void(const MessageRequest&)> onMessage; // runs inside the box, before answering

private:
    int defaultAnswer_;
};

// Records the help topics opened while it lives.
class HelpRecorder {
public:
    HelpRecorder() {
        SetHelpHandlerForTesting([this](const QString& topic) { topics << topic; });
    }
    ~HelpRecorder() { SetHelpHandlerForTesting({}); }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

    QStringList topics;
};

// Answers the file choosers from a queue of paths; an empty queue answers "cancelled".
class ScriptedFileChooser {
public:
    ScriptedFileChooser() {
        SetFileChooserForTesting([this](const FileRequest& r) {
            requests.push_back(r);
            if (answers.empty()) {
                return QString();
            }
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedFileChooser() { SetFileChooserForTesting({}); }
    ScriptedFileChooser(const ScriptedFileChooser&) = delete;
    ScriptedFileChooser& operator=(const ScriptedFileChooser&) = delete;

    void Answer(const QString& path) { answers.push_back(path); }

    QList<FileRequest> requests;
    std::deque<QString> answers;
};

} // namespace veltora::test
