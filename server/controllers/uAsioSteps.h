#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <string>

#include "server/settings/uServerNamespace.h"

namespace server {

// Blocking steps over an io_context that a thread of the controller links
// drives alone: each runs the context until its one operation has ended.

// Runs the operation `start` begins (it is handed the completion handler)
// to its end; the stream's own deadlines bound it.
template <typename TStart>
boost::system::error_code RunToEnd(boost::asio::io_context &io, TStart start)
{
    boost::system::error_code result = boost::asio::error::would_block;
    start([&result](const boost::system::error_code &error, auto &&...) { result = error; });
    io.restart();
    io.run();
    return result;
}

// Resolves the host within the time; timed_out when it does not finish.
boost::system::error_code ResolveWithin(boost::asio::io_context &io, const std::string &host, int port,
                                        std::chrono::milliseconds timeout,
                                        boost::asio::ip::tcp::resolver::results_type &endpoints);

} // namespace server
