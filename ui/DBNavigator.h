#pragma once

#include "core/MessageBoxes.h"
#include "ui/DatasetLink.h"

#include <QWidget>

#include <array>

class QToolButton;

namespace tellaro::ui {

// The navigator bar: ten buttons side by side that move through the phone
// book and change it. Each button is enabled by the dataset's state; all are
// disabled while the bar is unbound or the table is closed. Errors of a
// button's action go to the general error handling.
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum NavigateBtn
    {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh,
    };
    static constexpr int ButtonCount = 10;
    // Design pixels, scaled for the font in use (FormScale).
    static constexpr int ButtonWidth = 50;
    static constexpr int BarHeight = 25;
    // The confirmation the delete button asks.
    static constexpr const char* DeleteQuestion = "Delete record?";

    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    // Binds the control to the dataset (nullptr: unbound, disabled).
    void SetDataset(db::Dataset* dataset, IMessageBoxes* boxes);

    QToolButton* Button(NavigateBtn button) const { return m_buttons[button]; }
    // What a click on the button does (the delete button asks first).
    void BtnClick(NavigateBtn button);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Bound() const;
    void UpdateButtons();
    void PlaceButtons();

    std::array<QToolButton*, ButtonCount> m_buttons {};
    db::Dataset* m_dataset = nullptr;
    IMessageBoxes* m_boxes = nullptr;
    DatasetLink m_link;
};

} // namespace tellaro::ui
