// SPDX-License-Identifier: MIT
#include "commandframe.h"

#include "commandcodes.h"

namespace hv::link {

QByteArray commandFrame(std::uint8_t code, const QByteArray &args)
{
    QByteArray frame = args;
    frame.append(static_cast<char>(code));
    frame.append(static_cast<char>(code::TrailerFirst));
    frame.append(static_cast<char>(code::TrailerSecond));
    return frame;
}

QByteArray commandFrame(std::uint8_t code, std::initializer_list<std::uint8_t> args)
{
    QByteArray bytes;
    for (std::uint8_t b : args)
        bytes.append(static_cast<char>(b));
    return commandFrame(code, bytes);
}

QByteArray readDeviceFrame()
{
    return commandFrame(code::ReadDevice);
}

} // namespace hv::link
