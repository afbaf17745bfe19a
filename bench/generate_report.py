#!/usr/bin/env python3
"""Writes a report.xml of N stack frames, N keys and N modules, with a server element.

The texts look like those of real reports: DLL and source names, C++ function signatures with
templates, Windows paths, version numbers, multi-line key texts, some markup, and non-ASCII
characters in every column. The same N and seed always give the same file.
"""

import argparse
import random
from xml.sax.saxutils import escape, quoteattr

SYLLABLES = ["qm", "core", "gui", "net", "xml", "io", "ren", "der", "kern", "el", "ntd", "ll",
             "user", "gdi", "shell", "ole", "aut", "com", "ctl", "msv", "crt", "vc", "run",
             "time", "zlib", "png", "jpeg", "sql", "ite", "ssl", "cry", "pt", "ws", "sock"]
ACCENTED = ["Über", "über", "Straße", "café", "Ångström", "Ærø", "naïve", "Dvořák", "Łódź",
            "Ελληνικά", "Кириллица", "日本語", "中文", "한국어", "emoji😀", "Æble", "ørsted"]
WORDS = ["the", "module", "render", "engine", "file", "access", "library", "client", "server",
         "Windows", "NT", "BASE", "API", "Client", "DLL", "runtime", "graphics", "device",
         "interface", "helper", "Quillmark", "document", "writer", "spell", "checker", "für",
         "Übersetzung", "résumé", "Ωmega", "データ", "文件", "Größe"]
CLASSES = ["Writer", "Page", "Stream", "MainWindow", "Document", "Renderer", "Cache", "Parser",
           "Über", "Größe", "Frame", "Thread", "Socket"]
TYPES = ["int", "QString const&", "std::vector<Page> const&", "Stream&", "char const*",
         "std::map<std::string, int>&", "unsigned long", "void*", "double"]


def name(rng):
    parts = [rng.choice(SYLLABLES) for _ in range(rng.randint(1, 3))]
    text = "".join(parts)
    roll = rng.random()
    if roll < 0.15:
        text = rng.choice(ACCENTED) + text
    elif roll < 0.35:
        text = text.capitalize()
    elif roll < 0.45:
        text = text.upper()
    if rng.random() < 0.3:
        text += str(rng.randint(1, 64))
    return text


def module_file(rng):
    return name(rng) + rng.choice([".dll", ".dll", ".dll", ".exe", ".DLL", ".sys"])


def version(rng):
    return ".".join(str(rng.randint(0, n)) for n in (12, 30, 20000, 5000)[: rng.randint(2, 4)])


def sentence(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))


def path(rng, file_name):
    roots = ["C:\\Windows\\System32", "C:\\Program Files\\Quillmark",
             "C:\\Program Files (x86)\\Common Files\\" + rng.choice(ACCENTED),
             "D:\\Users\\" + rng.choice(["jürgen", "anna", "søren", "佐藤"]) + "\\AppData\\Local"]
    return rng.choice(roots) + "\\" + file_name


def function(rng):
    cls = rng.choice(CLASSES)
    method = rng.choice(["flush", "save", "serialise", "paint", "run", "read", "open", "größe",
                         "operator()", "~" + cls])
    args = ", ".join(rng.choice(TYPES) for _ in range(rng.randint(0, 3)))
    tail = rng.choice(["", " const", ""])
    if rng.random() < 0.2:
        return "std::function<void ()>::operator()() const"
    return "%s::%s(%s)%s" % (cls, method, args, tail)


def key_text(rng, index):
    kind = rng.random()
    if kind < 0.2:
        return "<![CDATA[<b>%s</b> (0x%08X)<br>%s]]>" % (
            escape(sentence(rng, 1, 3)), rng.getrandbits(32), escape(sentence(rng, 3, 8)))
    if kind < 0.5:
        lines = ["%s=%08X" % (reg, rng.getrandbits(32))
                 for reg in ("EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP")]
        return escape("\n".join(lines))
    return escape("%s, %d (%s)" % (sentence(rng, 4, 16), index, rng.choice(ACCENTED)))


def write_report(out, count, rng):
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<torvink-exception>\n')
    out.write("  <title>Access violation in Quillmark 2.4 (%d)</title>\n" % count)
    out.write("  <message>&lt;b&gt;Quillmark&lt;/b&gt; tried to read address 0x00000018 while "
              "saving &lt;i&gt;Übersicht Q3.qmk&lt;/i&gt;.</message>\n")
    out.write("  <stacktrace>\n")
    for _ in range(count):
        out.write("    <stackframe module=%s source=%s line=%s function=%s/>\n" % (
            quoteattr(module_file(rng)), quoteattr(name(rng) + rng.choice([".cpp", ".c", ".h"])),
            quoteattr(str(rng.randint(0, 9999))), quoteattr(function(rng))))
    out.write("  </stacktrace>\n")
    for index in range(count):
        label = rng.choice(["Operating system", "Processor", "memory", "Exception", "Registers",
                            "Open documents", "Plug-in", "Einstellung", "réglage", "設定"])
        out.write("  <key label=%s>%s</key>\n" % (
            quoteattr("%s %d" % (label, rng.randint(0, count))), key_text(rng, index)))
    for _ in range(count):
        file_name = module_file(rng)
        out.write("  <module><name>%s</name><version>%s</version><description>%s</description>"
                  "<path>%s</path></module>\n" % (
                      escape(file_name), version(rng), escape(sentence(rng, 1, 6)),
                      escape(path(rng, file_name))))
    out.write("  <server>http://127.0.0.1:8080/bugs/submit</server>\n")
    out.write("</torvink-exception>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("count", type=int, help="frames, keys and modules, N of each")
    parser.add_argument("output", help="the report file to write")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        write_report(out, args.count, random.Random(args.seed))


if __name__ == "__main__":
    main()
