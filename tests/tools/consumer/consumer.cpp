// A program that uses the installed engine through its C++ wrapper and its C
// interface.
#include <kalven/kalven.hpp>

#include <iostream>

int main() {
    kalven::Engine engine;
    if (!engine) return 1;
    char formula[] = "@SUM(2,3)*1.5";
    char result[KALVEN_RESULT_SIZE];
    if (CE16CALCNOW(engine.handle(), formula, result) != 0) return 2;
    std::cout << engine.calc("+10/4").text << ' ' << result << ' ' << engine.calc("abc").code << '\n';
    return 0;
}
