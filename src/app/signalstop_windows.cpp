// SPDX-License-Identifier: MIT
#include "signalstop.h"

namespace hv::app {

// A Windows program with a window gets no console signals.
struct SignalStop::Private
{
};

SignalStop::SignalStop(std::function<void()>)
    : d(std::make_unique<Private>())
{}

SignalStop::~SignalStop() = default;

bool SignalStop::stopped() const
{
    return false;
}

} // namespace hv::app
