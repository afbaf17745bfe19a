// How long the dialog takes to open on the report.xml of the current folder, and how much memory
// it takes, beside two floors measured in the same run: xmllint reading the same file, and a bare
// text browser showing the Report page's preview of it.
//
//   bench_open [--repeat N]   runs each measurement N times (default 3) in fresh processes and
//                             prints one line: "shown_ms rss_kb xmllint_ms browser_ms", each
//                             time the fastest of the runs, the memory the largest
//   bench_open --dialog       one dialog start: prints "shown <ns since spawn> rss <kB>"
//   bench_open --browser      one bare browser: prints "shown <ns for setText and show> rss <kB>"
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialog/form1.h"
#include "dialog/markup.h"

extern char **environ;

namespace {

qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

long peakRssKb()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Notes the first paint that reaches the widget.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Shows the widget and runs the event loop until its first paint is done.
void showAndPaint(QWidget *widget)
{
    PaintWatch watch;
    widget->installEventFilter(&watch);
    widget->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    widget->removeEventFilter(&watch);
}

// The text that the Report page shows: its heading, then the serialised report, escaped, in a
// preformatted block.
QString previewText()
{
    xmlDoc *document = xmlParseFile("report.xml");
    if (!document) {
        std::fprintf(stderr, "report.xml does not parse\n");
        std::exit(2);
    }
    xmlChar *serialised = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(document, &serialised, &length, "utf-8", 1);
    QByteArray preview("<p align=center><b><font size=+3>Check and report a bug</font></b></p>"
                       "The following raw data have been associated with this issue and can "
                       "be transmitted online to the Torvink bugtracker server:<br><hr>");
    preview += "<div style=\"background-color:black;\"><code><pre>";
    appendEscapedMarkup(&preview, reinterpret_cast<const char *>(serialised));
    preview += "</pre></code></div>";
    std::free(serialised);
    xmlFreeDoc(document);
    return QString::fromUtf8(preview);
}

int runDialog(int argc, char **argv, qint64 spawnedAt)
{
    QApplication app(argc, argv);
    Form1 dialog;
    showAndPaint(&dialog);
    const qint64 shown = monotonicNs();
    std::printf("shown %lld rss %ld\n", static_cast<long long>(shown - spawnedAt), peakRssKb());
    // Tearing down a dialog of a hundred thousand rows takes a while and is not measured.
    std::fflush(stdout);
    std::_Exit(0);
}

int runBrowser(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString text = previewText();
    QTextBrowser browser;
    browser.resize(456, 232);
    QElapsedTimer timer;
    timer.start();
    browser.setText(text);
    showAndPaint(&browser);
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("shown %lld rss %ld\n", static_cast<long long>(elapsed), peakRssKb());
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs the program with the arguments and waits for it; its output, when wanted, is returned.
std::string run(std::vector<std::string> arguments, bool quiet, int *status)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    waitpid(child, status, 0);
    return output;
}

// The machine is shared: the fastest of the runs is the one least disturbed by other work.
double fastest(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

struct Measure
{
    double ms;
    long rssKb;
};

Measure runChild(const std::string &self, const char *mode)
{
    // The child's clock starts at the spawn, so that loading the program counts too.
    const std::string spawnedAt = std::to_string(monotonicNs());
    int status = 0;
    const std::string output = run({self, mode, spawnedAt}, true, &status);
    long long ns = 0;
    long rss = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(output.c_str(), "shown %lld rss %ld", &ns, &rss) != 2) {
        std::fprintf(stderr, "%s %s failed: %s\n", self.c_str(), mode, output.c_str());
        std::exit(2);
    }
    return {ns / 1e6, rss};
}

double runXmllint()
{
    const qint64 start = monotonicNs();
    int status = 0;
    run({"xmllint", "--noout", "report.xml"}, false, &status);
    const qint64 elapsed = monotonicNs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "xmllint failed\n");
        std::exit(2);
    }
    return elapsed / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--dialog") == 0)
        return runDialog(1, argv, std::atoll(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "--browser") == 0)
        return runBrowser(1, argv);

    int repeat = 3;
    if (argc >= 3 && std::strcmp(argv[1], "--repeat") == 0)
        repeat = std::max(1, std::atoi(argv[2]));

    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0)
        return 2;
    self[selfLength] = '\0';

    std::vector<double> shown, xmllint, browser;
    std::vector<double> rss;
    for (int i = 0; i < repeat; ++i) {
        const Measure dialog = runChild(self, "--dialog");
        shown.push_back(dialog.ms);
        rss.push_back(double(dialog.rssKb));
        xmllint.push_back(runXmllint());
        browser.push_back(runChild(self, "--browser").ms);
    }
    std::printf("%.1f %.0f %.1f %.1f\n", fastest(shown), *std::max_element(rss.begin(), rss.end()),
                fastest(xmllint), fastest(browser));
    return 0;
}
