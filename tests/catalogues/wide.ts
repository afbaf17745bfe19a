<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Form1</name>
    <message>
        <source>CATALOGUE</source>
        <translation>wide</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close this window, which is a very long button text that makes the dialog wide</translation>
    </message>
</context>
</TS>
