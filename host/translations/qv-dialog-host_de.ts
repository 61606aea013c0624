<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>qv::host::DataTypeName</name>
    <message>
        <source>32-bit floating point</source>
        <translation>32-Bit-Gleitkommazahl</translation>
    </message>
    <message>
        <source>64-bit floating point</source>
        <translation>64-Bit-Gleitkommazahl</translation>
    </message>
    <message>
        <source>8-bit signed integer</source>
        <translation>8-Bit-Ganzzahl mit Vorzeichen</translation>
    </message>
    <message>
        <source>8-bit unsigned integer</source>
        <translation>8-Bit-Ganzzahl ohne Vorzeichen</translation>
    </message>
    <message>
        <source>16-bit signed integer</source>
        <translation>16-Bit-Ganzzahl mit Vorzeichen</translation>
    </message>
    <message>
        <source>16-bit unsigned integer</source>
        <translation>16-Bit-Ganzzahl ohne Vorzeichen</translation>
    </message>
    <message>
        <source>32-bit signed integer</source>
        <translation>32-Bit-Ganzzahl mit Vorzeichen</translation>
    </message>
    <message>
        <source>32-bit unsigned integer</source>
        <translation>32-Bit-Ganzzahl ohne Vorzeichen</translation>
    </message>
    <message>
        <source>32-bit signed integer (long)</source>
        <translation>32-Bit-Ganzzahl mit Vorzeichen (long)</translation>
    </message>
    <message>
        <source>32-bit unsigned integer (long)</source>
        <translation>32-Bit-Ganzzahl ohne Vorzeichen (long)</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>Wahrheitswert</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Zeichenkette</translation>
    </message>
    <message>
        <source>32-bit bit array</source>
        <translation>32-Bit-Bitfeld</translation>
    </message>
</context>
<context>
    <name>qv::host::HostDialog</name>
    <message>
        <source>Unsupported type</source>
        <translation>Nicht unterstützter Typ</translation>
    </message>
    <message>
        <source>Variable Properties</source>
        <translation>Variableneigenschaften</translation>
    </message>
    <message>
        <source>Has an initial value</source>
        <translation>Hat einen Anfangswert</translation>
    </message>
    <message>
        <source>Data type:</source>
        <translation>Datentyp:</translation>
    </message>
    <message>
        <source>%1 - (unknown)</source>
        <translation>%1 - (unbekannt)</translation>
    </message>
</context>
</TS>
