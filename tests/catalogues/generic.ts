<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Form1</name>
    <message>
        <source>CATALOGUE</source>
        <translation>generic</translation>
    </message>
    <message>
        <source>Torvink.Exception</source>
        <translation>Torvink Exception (generic)</translation>
    </message>
</context>
</TS>
