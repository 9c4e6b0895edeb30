/*
 * Implements the dialogs with strings in the system's 8-bit encoding; the two boxes block their
 * caller until answered, though events still run meanwhile.
 */
#include "messageboxes.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

void TMessageBoxes::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.exec();
}

bool TMessageBoxes::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                    QString::fromLocal8Bit(text), QMessageBox::Yes | QMessageBox::No);
    // Closing the box without choosing Yes counts as a no.
    return box.exec() == QMessageBox::Yes;
}

void TMessageBoxes::ShellOpen(const std::string& target) {
    // An address goes to the default browser, anything else is a local folder or file.
    const QString text = QString::fromLocal8Bit(target);
    const QUrl url = text.contains(QLatin1String("://"))
                         ? QUrl(text)
                         : QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    QDesktopServices::openUrl(url);
}
