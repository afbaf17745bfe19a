// A right click over the three report lists and their titles, delivered as an X server delivers
// it: the press, then a context menu event that travels up the parents, then the release. No
// menu comes, from the menu key either; what's-this help stays on Shift+F1.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include "testsupport.h"

namespace {

// Two rows in each list; the key list shows "b" below "a".
QByteArray twoRowsEach()
{
    return reportXml(
        "<stacktrace><stackframe module=\"m1\" source=\"s1\" line=\"1\" function=\"f1\"/>"
        "<stackframe module=\"m2\" source=\"s2\" line=\"2\" function=\"f2\"/>"
        "</stacktrace><key label=\"a\">text of a</key><key label=\"b\">text of b</key>"
        "<module><name>n1</name></module><module><name>n2</name></module>");
}

// Records and closes every popup that opens while it lives; a menu's own event loop would
// otherwise wait for a click that never comes.
class PopupWatch
{
public:
    PopupWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup)
                return;
            QStringList entries;
            for (const QAction *action : popup->actions())
                entries.append(action->text());
            seen.append(QLatin1String(popup->metaObject()->className()) + QLatin1String(": ")
                        + entries.join(QLatin1Char(',')));
            popup->close();
        });
        timer.start();
    }

    QStringList seen;

private:
    QTimer timer;
};

// The right button pressed and released at pos in widget, with the context menu event between.
void rightClick(QWidget *widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::RightButton, {}, pos);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &menuEvent);
    QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
}

} // namespace

class ListRightClickTest : public QObject
{
    Q_OBJECT

private slots:
    void noMenu_data();
    void noMenu();
    void menuKeyBringsNoMenu_data();
    void menuKeyBringsNoMenu();
    void whatsThisOnShiftF1_data();
    void whatsThisOnShiftF1();
};

void ListRightClickTest::noMenu_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("onTitle");
    QTest::addColumn<QString>("shownAfter"); // the Details browser's text

    QTest::newRow("key row") << "informations" << false << "text of b";
    QTest::newRow("key title") << "informations" << true << "";
    QTest::newRow("stack row") << "stacktrace" << false << "";
    QTest::newRow("stack title") << "stacktrace" << true << "";
    QTest::newRow("module row") << "loadedmodules" << false << "";
    QTest::newRow("module title") << "loadedmodules" << true << "";
}

void ListRightClickTest::noMenu()
{
    QFETCH(QString, list);
    QFETCH(bool, onTitle);
    QFETCH(QString, shownAfter);

    const auto dialog = openDialog(twoRowsEach());
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    QVERIFY(!view->whatsThis().isEmpty());
    const QStringList rowsBefore = shownRows(view);

    PopupWatch popups;
    if (onTitle) {
        QHeaderView *header = view->header();
        rightClick(header->viewport(),
                   QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    } else {
        rightClick(view->viewport(), view->visualItemRect(view->topLevelItem(1)).center());
        // A click only selects, as the list does by itself.
        QCOMPARE(view->currentItem(), view->topLevelItem(1));
    }
    QTest::qWait(50);

    QVERIFY2(popups.seen.isEmpty(), qPrintable(popups.seen.join(QLatin1Char('\n'))));
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(shownRows(view), rowsBefore);
    const auto *browser = dialog->findChild<QTextBrowser *>(QStringLiteral("detailsBrowser"));
    QCOMPARE(browser->toPlainText(), shownAfter);
}

void ListRightClickTest::menuKeyBringsNoMenu_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("keys") << "informations";
    QTest::newRow("stack") << "stacktrace";
    QTest::newRow("modules") << "loadedmodules";
}

void ListRightClickTest::menuKeyBringsNoMenu()
{
    QFETCH(QString, list);

    const auto dialog = openDialog(twoRowsEach());
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    view->setFocus();

    // The menu key asks the widget with the keyboard focus, at its current row.
    PopupWatch popups;
    const QPoint pos = view->viewport()->mapTo(view, QPoint(5, 5));
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, pos, view->mapToGlobal(pos));
    QApplication::sendEvent(view, &menuEvent);
    QTest::qWait(50);
    QVERIFY2(popups.seen.isEmpty(), qPrintable(popups.seen.join(QLatin1Char('\n'))));
}

void ListRightClickTest::whatsThisOnShiftF1_data()
{
    menuKeyBringsNoMenu_data();
}

void ListRightClickTest::whatsThisOnShiftF1()
{
    QFETCH(QString, list);

    const auto dialog = openDialog(twoRowsEach());
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    QWidget *shown = nullptr;
    auto findHelp = [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()
                && qstrcmp(widget->metaObject()->className(), "QWhatsThat") == 0)
                shown = widget;
        }
        return shown != nullptr;
    };
    QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
    QTRY_VERIFY(findHelp());
    shown->close();
}

HARNWICK_TEST_MAIN(ListRightClickTest)
#include "tst_listrightclick.moc"
