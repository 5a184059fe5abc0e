/* The floor of the console batch: for every input, only the system calls that any decoder must make
 * (open, read and close it; create, write and close its member), with no decoding and no output but
 * the file. The member takes the input's name in the output directory and the first 4096 bytes read.
 * Usage: batch-floor OUTDIR FILE... */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 16];

int main(int argc, char** argv) {
    char out[4096];
    for (int i = 2; i < argc; ++i) {
        const int in = open(argv[i], O_RDONLY);
        if (in < 0) {
            perror(argv[i]);
            return 1;
        }
        const ssize_t got = read(in, buffer, sizeof buffer);
        close(in);
        const char* base = strrchr(argv[i], '/');
        snprintf(out, sizeof out, "%s/%s", argv[1], base != NULL ? base + 1 : argv[i]);
        const int member = open(out, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (member < 0 || got < 0 || write(member, buffer, got > 4096 ? 4096 : (size_t)got) < 0) {
            perror(out);
            return 1;
        }
        close(member);
    }
    return 0;
}
