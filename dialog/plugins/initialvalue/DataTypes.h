// The page's table of the host's data types: the pane that edits each, and for
// a number the analog spin box's set-up.
#pragma once

#include <cstdint>

#include "dialog/plugins/initialvalue/HostInterfaces.h"

namespace qv::variable::dialog {

// The page's editors, by their place in its stack of panes.
enum PaneIndex : std::int32_t {
    kNoPane = -1,
    kAnalogPane = 0,
    kBitArrayPane = 1,
    kBooleanPane = 2,
    kStringPane = 3,
};

// How the page edits a data type: with which pane, and for a number the
// analog spin box's decimals, single step and range. `name` says what the
// code stands for; the demo host lists the types by it.
struct DataType {
    std::int32_t code;
    const char* name;
    PaneIndex pane;
    int decimals = 0;
    double step = 1.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// The largest finite single- and double-precision values.
inline constexpr double kFloat32Max = 3.4028234663852886e+38;
inline constexpr double kFloat64Max = 1.7976931348623157e+308;

// Marks a text the demo host translates, in the context it looks it up in:
// the host's lupdate run reads the marker as QT_TRANSLATE_NOOP, the page's
// does not, so the type names stay out of the page's catalogue.
#define QV_HOST_TRANSLATE_NOOP(context, text) text

// Every type the page has an editor for, in the order of their codes.
inline constexpr DataType kDataTypes[] = {
    {kTypeFloat32, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit floating point"),
     kAnalogPane, 8, 0.1, -kFloat32Max, kFloat32Max},
    {kTypeFloat64, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "64-bit floating point"),
     kAnalogPane, 8, 0.1, -kFloat64Max, kFloat64Max},
    {kTypeInt8, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "8-bit signed integer"),
     kAnalogPane, 0, 1.0, -128.0, 127.0},
    {kTypeUInt8, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "8-bit unsigned integer"),
     kAnalogPane, 0, 1.0, 0.0, 255.0},
    {kTypeInt16, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "16-bit signed integer"),
     kAnalogPane, 0, 1.0, -32768.0, 32767.0},
    {kTypeUInt16, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "16-bit unsigned integer"),
     kAnalogPane, 0, 1.0, 0.0, 65535.0},
    {kTypeInt32, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit signed integer"),
     kAnalogPane, 0, 1.0, -2147483648.0, 2147483647.0},
    {kTypeUInt32, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit unsigned integer"),
     kAnalogPane, 0, 1.0, 0.0, 4294967295.0},
    {kTypeLong, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit signed integer (long)"),
     kAnalogPane, 0, 1.0, -2147483648.0, 2147483647.0},
    {kTypeULong, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit unsigned integer (long)"),
     kAnalogPane, 0, 1.0, 0.0, 4294967295.0},
    {kTypeBoolean, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "Boolean"), kBooleanPane},
    {kTypeString, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "String"), kStringPane},
    {kTypeBitArray, QV_HOST_TRANSLATE_NOOP("qv::host::DataTypeName", "32-bit bit array"),
     kBitArrayPane},
};

// The entry for a type code, or null for a type the page has no editor for.
constexpr const DataType* FindDataType(std::int32_t code) {
    for (const DataType& type : kDataTypes) {
        if (type.code == code) {
            return &type;
        }
    }
    return nullptr;
}

constexpr PaneIndex PaneForTypeCode(std::int32_t code) {
    const DataType* type = FindDataType(code);
    return type != nullptr ? type->pane : kNoPane;
}

}  // namespace qv::variable::dialog
