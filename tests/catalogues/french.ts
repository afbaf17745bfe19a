<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Form1</name>
    <message>
        <source>CATALOGUE</source>
        <translation>french</translation>
    </message>
    <message>
        <source>Torvink.Exception</source>
        <translation>Exception Torvink</translation>
    </message>
    <message>
        <source>INTRO TEXT</source>
        <translation>Cette fenêtre montre le rapport d’erreur.</translation>
    </message>
</context>
</TS>
