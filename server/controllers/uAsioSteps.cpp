#include "server/controllers/uAsioSteps.h"

#include <utility>

namespace server {

boost::system::error_code ResolveWithin(boost::asio::io_context &io, const std::string &host, int port,
                                        std::chrono::milliseconds timeout,
                                        boost::asio::ip::tcp::resolver::results_type &endpoints)
{
    using boost::asio::ip::tcp;
    tcp::resolver resolver(io);
    boost::system::error_code error = boost::asio::error::would_block;
    resolver.async_resolve(host, std::to_string(port),
                           [&](const boost::system::error_code &e, tcp::resolver::results_type results) {
                               error = e;
                               endpoints = std::move(results);
                           });
    io.restart();
    io.run_for(timeout);
    if (error == boost::asio::error::would_block) {
        resolver.cancel();
        io.restart();
        io.run();
        error = boost::asio::error::timed_out;
    }
    return error;
}

} // namespace server
