#pragma once
// A linked OpenGL shader program with its uniform locations looked up once by name.
#include <string>
#include <unordered_map>

namespace bm {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False, with the compiler's or linker's message in *error, when the sources do not build.
    bool build(const char* vertexSource, const char* fragmentSource, std::string* error);
    unsigned id() const { return program_; }
    void use() const;
    // -1 for a uniform the program does not have (OpenGL ignores writes to -1).
    int uniform(const char* name);

private:
    unsigned program_ = 0;
    std::unordered_map<std::string, int> uniforms_;
};

}  // namespace bm
