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
        <source>Type a number such as %1 or %2.</source>
        <translation>Eine Zahl wie %1 oder %2 eingeben.</translation>
    </message>
    <message>
        <source>Type a whole number from %1 to %2.</source>
        <translation>Eine ganze Zahl von %1 bis %2 eingeben.</translation>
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
    <message>
        <source>This data type has no editor: the stored text is kept as it is.</source>
        <translation>Für diesen Datentyp gibt es keinen Editor: Der gespeicherte Text bleibt, wie er ist.</translation>
    </message>
</context>
</TS>
