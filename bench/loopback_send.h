// What the kernel charges the sender for one small TCP send on loopback, the
// receiver's side included (on loopback the sender's call runs it): the floor
// under a server that sends one message a tick to every member.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

// Microseconds of the calling thread's CPU per 24-byte send, sent in bursts of
// one to each of `sockets` connections every 2 ms to a reader thread that
// sleeps in epoll between bursts, as the server's ticks wake its clients.
// The sends run on `core` (-1: where they are), the reader elsewhere.
// 0 when the sockets could not be made.
inline double loopback_send_cost_us(int sockets, int rounds, int core) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 1024) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        if (listener >= 0) close(listener);
        return 0;
    }
    std::vector<int> senders, readers;
    const int one = 1;
    for (int i = 0; i < sockets; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) break;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        senders.push_back(s);
        readers.push_back(accept(listener, nullptr, nullptr));
    }
    close(listener);
    const int poll = epoll_create1(0);
    for (const int r : readers) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = r;
        epoll_ctl(poll, EPOLL_CTL_ADD, r, &e);
    }
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        epoll_event events[256];
        char sink[4096];
        while (!stop.load()) {
            const int n = epoll_wait(poll, events, 256, 50);
            for (int i = 0; i < n; ++i) (void)!read(events[i].data.fd, sink, sizeof sink);
        }
    });
    const bool made = static_cast<int>(senders.size()) == sockets;
    auto thread_cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    };
    cpu_set_t was;
    CPU_ZERO(&was);
    pthread_getaffinity_np(pthread_self(), sizeof was, &was);
    if (core >= 0) {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(core, &only);
        pthread_setaffinity_np(pthread_self(), sizeof only, &only);
    }
    const char message[24] = {};
    double spent = 0;
    for (int round = 0; made && round < rounds; ++round) {
        const double before = thread_cpu();
        for (const int s : senders) (void)!send(s, message, sizeof message, MSG_NOSIGNAL);
        spent += thread_cpu() - before;
        usleep(2000);
    }
    pthread_setaffinity_np(pthread_self(), sizeof was, &was);
    stop = true;
    reader.join();
    close(poll);
    for (const int s : senders) close(s);
    for (const int r : readers) close(r);
    return made ? spent / (static_cast<double>(sockets) * rounds) : 0;
}
