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
</TS>
