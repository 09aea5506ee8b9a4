#pragma once

#include <QComboBox>

namespace tellaro::ui {

// The port box (MyComPortCb): an editable combo box whose text is the port,
// typed or chosen. Its list opens on the item the box shows (the text, not
// the item last chosen: the settings or the keyboard may have set another),
// or on none when the text is no item; and it is as wide as its widest item
// needs, so that two modems of one model are told apart by the end of their
// names ("Acme Voice 4G (7518)"). The closed box, a line edit, shows the end
// of a text too long for it, where those digits are, as a text set or chosen
// leaves its cursor there.
class PortComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PortComboBox(QWidget* parent = nullptr);

    void showPopup() override;

    // The width the list needs to show every item whole.
    int ListWidth() const;
};

} // namespace tellaro::ui
