<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Form1</name>
    <message>
        <source>CATALOGUE</source>
        <translation>german</translation>
    </message>
    <message>
        <source>Torvink.Exception</source>
        <translation>Torvink-Ausnahme</translation>
    </message>
    <message>
        <source>INTRO TEXT</source>
        <translation>Dieses Fenster zeigt den Fehlerbericht.</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Generic Exception</source>
        <translation>Allgemeine Ausnahme</translation>
    </message>
    <message>
        <source>Untitled Exception</source>
        <translation>Ausnahme ohne Titel</translation>
    </message>
</context>
</TS>
