<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>Initial Value</source>
        <translation>Anfangswert</translation>
    </message>
</context>
<context>
    <name>qv::variable::dialog::plugins::_AnalogPane</name>
    <message>
        <source>Type numbers without &quot;%1&quot;; the decimal separator is &quot;%2&quot;.</source>
        <translation>Zahlen ohne &quot;%1&quot; eingeben; das Dezimaltrennzeichen ist &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>qv::variable::dialog::plugins::_BooleanPane</name>
    <message>
        <source>Initial Value</source>
        <translation>Anfangswert</translation>
    </message>
    <message>
        <source>True</source>
        <translation>Wahr</translation>
    </message>
    <message>
        <source>False</source>
        <translation>Falsch</translation>
    </message>
</context>
<context>
    <name>qv::variable::dialog::plugins::_StringPane</name>
    <message>
        <source>The ANSI code page %1 has no such character.</source>
        <translation>Die ANSI-Codepage %1 enthält dieses Zeichen nicht.</translation>
    </message>
</context>
</TS>
