#pragma once
// The operator of a test: installs itself as the program's user-interaction port while it lives,
// answers as the test says and keeps every message, question and prompt. Link yuf_shared_ui.

#include "shared/ui/UserInteraction.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace yuf::test {

class ScriptedOperator final : public IyufUserInteraction {
public:
    ScriptedOperator() { previous = SetUserInteraction(this); }
    ~ScriptedOperator() override { SetUserInteraction(previous); }
    void ShowMessage(TyufMessageKind, const QString& text) override { messages << text; }
    // Answers from `answers` in order, then `answer`.
    bool Confirm(const QString& text) override
    {
        messages << text;
        if (answers.empty())
            return answer;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString OpenFileName(const QString& caption, const QString&, const QString& filter) override
    {
        prompts << caption + ": " + filter;
        return openFile;
    }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        prompts << caption + ": " + prompt + " [" + value + "]";
        if (reply.isNull())
            return false;
        value = reply;
        return true;
    }
    QString SelectFolder(const QString& caption, const QString& folder) override
    {
        prompts << caption + ": " + folder;
        return this->folder;
    }
    QStringList messages;    // messages and questions
    QStringList prompts;     // text inputs and file choices
    QString reply;           // text input; null: Cancel
    bool answer = false;     // questions, once `answers` is used up
    std::deque<bool> answers;
    QString openFile;        // file to open; empty: Cancel
    QString folder;          // folder to choose; empty: Cancel
    IyufUserInteraction* previous = nullptr;
};

} // namespace yuf::test
