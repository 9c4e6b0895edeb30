#include "dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

void UserDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.exec();
}

bool UserDialogs::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                    QString::fromLocal8Bit(text), QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void UserDialogs::ShellOpen(const std::string& target) {
    const QString text = QString::fromLocal8Bit(target);
    const QUrl url = text.contains(QLatin1String("://"))
                         ? QUrl(text)
                         : QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    QDesktopServices::openUrl(url);
}
