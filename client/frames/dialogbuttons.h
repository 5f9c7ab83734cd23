#pragma once
// The "确定" and "取消" buttons of the program's dialogs, and their room for
// the title.
#include <QString>

class QDialog;
class QDialogButtonBox;

namespace corvexa::client {

// Tied to the dialog's accept() (its own checks run there) and reject().
// Some dialogs space their captions out ("确  定").
QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& ok = QStringLiteral("确定"),
                                  const QString& cancel = QStringLiteral("取消"));

// A small dialog at least as wide as its title bar needs: the title's text
// (the window manager's font is a little larger and bold) beside the icon
// and the close button. Otherwise the title shows cut ("设置毕业…业年度").
void fitTitle(QDialog* dialog);

} // namespace corvexa::client
