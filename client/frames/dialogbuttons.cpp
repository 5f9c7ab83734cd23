/*
 * Builds the OK and Cancel button box of a dialog and widens a dialog so that its bold, enlarged
 * title fits.
 */
#include "dialogbuttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>

namespace corvexa::client {

QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& ok, const QString& cancel) {
    auto* buttons = new QDialogButtonBox(dialog);
    // As the default button, OK is pressed by Enter.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void fitTitle(QDialog* dialog) {
    QFont font = dialog->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    const int text = QFontMetrics(font).horizontalAdvance(dialog->windowTitle());
    // The extra 120 pixels leave room for the icon and the close button. A larger existing minimum
    // is kept.
    dialog->setMinimumWidth(qMax(dialog->minimumWidth(), text + 120));
}

} // namespace corvexa::client
