#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

ReportFolder::ReportFolder()
    : previous(QDir::currentPath())
{
    QDir::setCurrent(dir.path());
}

ReportFolder::ReportFolder(const QByteArray &reportXml)
    : ReportFolder()
{
    write(QStringLiteral("report.xml"), reportXml);
}

ReportFolder::~ReportFolder()
{
    QDir::setCurrent(previous);
}

void ReportFolder::write(const QString &fileName, const QByteArray &bytes) const
{
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray reportXml(const QByteArray &children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<torvink-exception>" + children
        + "</torvink-exception>\n";
}

std::unique_ptr<Form1> openDialog(const QByteArray &reportXml)
{
    ReportFolder folder(reportXml);
    return std::make_unique<Form1>();
}

void answerNextBox(const QString &answer, SeenBox *seen)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (seen) {
            seen->seen = true;
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->detailedText = box->detailedText();
            seen->icon = box->icon();
            seen->buttons.clear();
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) != QMessageBox::ActionRole
                    || !button->text().contains(QLatin1String("Details")))
                    seen->buttons.append(button->text());
            }
            seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        }
        if (answer == QLatin1String("<Escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (answer == QLatin1String("<Close>")) {
            box->close();
        } else {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            qWarning("no button %s in the box", qPrintable(answer));
            box->close();
        }
    });
    timer->start();
}
