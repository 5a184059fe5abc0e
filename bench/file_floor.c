/* The floor of a big-file decode: what any decoder of one large input must at least do, and nothing
 * more. It reads the input in blocks of 1 MiB and writes BYTES bytes (the payload's size) into a new
 * file in blocks of 1 MiB as the reading goes, as many as a decoder would have made of the input read
 * so far; the bytes written are whatever the reads left in the buffer. No decoding, no line handling.
 * Usage: file-floor INPUT OUTPUT BYTES */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#define BLOCK (1 << 20)

static char buffer[BLOCK];

static int write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done <= 0) {
            return -1;
        }
        data += done;
        size -= (size_t)done;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: file-floor INPUT OUTPUT BYTES\n");
        return 2;
    }
    const long long bytes = atoll(argv[3]);
    const int in = open(argv[1], O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) {
        perror(argv[1]);
        return 1;
    }
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0) {
        perror(argv[2]);
        return 1;
    }
    const long long size = info.st_size > 0 ? info.st_size : 1;
    long long read_so_far = 0;
    long long written = 0;
    for (;;) {
        const ssize_t got = read(in, buffer, BLOCK);
        if (got < 0) {
            perror(argv[1]);
            return 1;
        }
        read_so_far += got;
        /* What a decoder would have made of the input so far, written in whole blocks (the rest at
         * the end). */
        const long long due = got == 0 ? bytes : bytes * read_so_far / size;
        while (due - written >= BLOCK || (got == 0 && written < due)) {
            const size_t piece = due - written >= BLOCK ? BLOCK : (size_t)(due - written);
            if (write_all(out, buffer, piece) != 0) {
                perror(argv[2]);
                return 1;
            }
            written += (long long)piece;
        }
        if (got == 0) {
            break;
        }
    }
    if (close(out) != 0) {
        perror(argv[2]);
        return 1;
    }
    close(in);
    return 0;
}
