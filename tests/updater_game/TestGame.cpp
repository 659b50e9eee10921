// A stand-in for the game that the updater starts under its watchdog: it speaks
// the watchdog's pipe protocol on its standard input and output, does what its
// options ask, in this order, and exits with the code asked for.
//
//   -request LINE    sends "<" LINE and waits for the answer
//   -serve N         answers the next N requests of the watchdog with ">OK;" + the command
//   -print TEXT      prints TEXT as an ordinary line
//   -flood N         prints one line of N bytes
//   -sleep MS        waits
//   -out FILE        appends "<request>|<answer>" per request, then "argv|" + each argument
//   -exitcode N      the exit code (0 without it)
//   -crash 1         ends with SIGSEGV after everything else
//
// Other options (those the updater passes on) are ignored.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string ReadLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
    {
        return "<eof>";
    }
    return line;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    std::vector<std::string> report;
    std::string outFile;
    int exitCode = 0;
    bool crash = false;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i)
    {
        const std::string& option = arguments[i];
        const std::string& value = arguments[i + 1];
        if (option == "-request")
        {
            std::cout << '<' << value << '\n' << std::flush;
            report.push_back(value + "|" + ReadLine());
        }
        else if (option == "-serve")
        {
            for (int n = std::atoi(value.c_str()); n > 0; --n)
            {
                const std::string request = ReadLine();
                const std::string command = request.substr(1, request.find(';') - 1);
                std::cout << ">OK;" << command << '\n' << std::flush;
                report.push_back("served|" + request);
            }
        }
        else if (option == "-print")
        {
            std::cout << value << '\n' << std::flush;
        }
        else if (option == "-flood")
        {
            std::cout << std::string(std::strtoul(value.c_str(), nullptr, 10), 'x') << '\n' << std::flush;
        }
        else if (option == "-sleep")
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        }
        else if (option == "-out")
        {
            outFile = value;
        }
        else if (option == "-exitcode")
        {
            exitCode = std::atoi(value.c_str());
        }
        else if (option == "-crash")
        {
            crash = value != "0";
        }
    }
    if (!outFile.empty())
    {
        std::ofstream out(outFile, std::ios::app);
        for (const std::string& line : report)
        {
            out << line << '\n';
        }
        for (const std::string& argument : arguments)
        {
            out << "argv|" << argument << '\n';
        }
    }
    if (crash)
    {
        std::raise(SIGSEGV);
    }
    return exitCode;
}
