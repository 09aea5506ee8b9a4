#pragma once

#include "core/MessageBoxes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tellaro::test {

// Records every box a handler shows and answers typed boxes from a script,
// so handlers run without a real box. A typed box with no scripted answer
// is answered with its default button (OK when present, else Yes). Nothing
// is shown on screen and nothing waits: the tests, the benchmarks and the
// screenshot program use these boxes.
class FakeMessageBoxes : public IMessageBoxes
{
public:
    struct Shown
    {
        std::string text;
        bool typed = false;
        MsgDlgType type = MsgDlgType::Information;
        unsigned buttons = 0;
        ModalResult answer = ModalResult::OK;
    };

    void ShowMessage(const std::string& text) override
    {
        shown.push_back({ text, false, MsgDlgType::Information, mbOK, ModalResult::OK });
        if (onShow)
            onShow(shown.back());
    }

    ModalResult MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons) override
    {
        ModalResult answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else {
            answer = DefaultAnswer(buttons);
        }
        shown.push_back({ text, true, type, buttons, answer });
        if (onShow)
            onShow(shown.back());
        return answer;
    }

    void ShowError(const std::string& text) override
    {
        shown.push_back({ text, false, MsgDlgType::Error, mbOK, ModalResult::OK });
        errors.push_back(text);
        if (onShow)
            onShow(shown.back());
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& s : shown)
            texts.push_back(s.text);
        return texts;
    }

    // The text of the last error box shown (a typed Error box or the general
    // error handling's), or "" when none was.
    std::string LastError() const
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->type == MsgDlgType::Error)
                return it->text;
        return {};
    }

    std::deque<ModalResult> answers;
    std::vector<std::string> errors; // texts of the general error handling's boxes
    std::vector<Shown> shown;
    // Runs while a box is "open" (after it is recorded, before it returns).
    std::function<void(const Shown&)> onShow;
};

} // namespace tellaro::test
