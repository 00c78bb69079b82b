/* Runs the mGBA emulator 0.10 headless for the peer check: boots a cartridge or loads a state,
 * runs a number of frames, and saves a state (as the SDL front end does: screenshot, battery
 * save and clock) or writes the save memory. Every warning the emulator logs goes to standard
 * error, prefixed "mgba:", so that the check can tell that a state loaded without complaint.
 * With --done it prints the number of frames run until the cartridge's SRAM holds "DONE" at
 * offset 8 (the hash cartridge's marker), or "never".
 *   mgba_runner GAME.gba FRAMES [--load STATE] [--save STATE] [--battery OUT.sav] [--done 1]  */
#include <mgba/flags.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/core/serialize.h>
#include <mgba-util/vfs.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void logWarnings(struct mLogger* logger, int category, enum mLogLevel level, const char* format, va_list args)
{
    (void) logger;
    if (level & (mLOG_WARN | mLOG_ERROR | mLOG_FATAL)) {
        fprintf(stderr, "mgba: %s: ", mLogCategoryName(category));
        vfprintf(stderr, format, args);
        fputc('\n', stderr);
    }
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s GAME.gba FRAMES [--load STATE] [--save STATE] [--battery OUT.sav]\n", argv[0]);
        return 2;
    }
    const char* load = NULL;
    const char* save = NULL;
    const char* battery = NULL;
    int reportDone = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--load")) {
            load = argv[i + 1];
        } else if (!strcmp(argv[i], "--save")) {
            save = argv[i + 1];
        } else if (!strcmp(argv[i], "--battery")) {
            battery = argv[i + 1];
        } else if (!strcmp(argv[i], "--done")) {
            reportDone = 1;
        }
    }
    struct mLogger logger = {.log = logWarnings};
    mLogSetDefaultLogger(&logger);

    struct mCore* core = mCoreFind(argv[1]);
    if (!core || !core->init(core)) {
        fprintf(stderr, "cannot start the emulator for %s\n", argv[1]);
        return 1;
    }
    static color_t video[256 * 256];
    core->setVideoBuffer(core, video, 256);
    mCoreInitConfig(core, NULL);
    if (!mCoreLoadFile(core, argv[1])) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    core->reset(core);
    if (load) {
        struct VFile* vf = VFileOpen(load, O_RDONLY);
        /* as the SDL front end loads: screenshot and clock, the battery save as a mask */
        if (!vf || !mCoreLoadStateNamed(core, vf, SAVESTATE_SCREENSHOT | SAVESTATE_RTC)) {
            fprintf(stderr, "mgba: the state %s was refused\n", load);
            return 1;
        }
        vf->close(vf);
    }
    int frames = atoi(argv[2]);
    int doneAt = -1;
    for (int i = 0; i < frames; ++i) {
        core->runFrame(core);
        if (reportDone && doneAt < 0 && core->rawRead8(core, 0x0E000008, -1) == 'D' &&
            core->rawRead8(core, 0x0E00000B, -1) == 'E') {
            doneAt = i + 1;
        }
    }
    if (reportDone) {
        if (doneAt < 0) {
            printf("never\n");
        } else {
            printf("%d\n", doneAt);
        }
    }
    if (save) {
        struct VFile* vf = VFileOpen(save, O_CREAT | O_TRUNC | O_WRONLY);
        if (!vf || !mCoreSaveStateNamed(core, vf, SAVESTATE_SCREENSHOT | SAVESTATE_SAVEDATA | SAVESTATE_RTC)) {
            fprintf(stderr, "cannot save %s\n", save);
            return 1;
        }
        vf->close(vf);
    }
    if (battery) {
        void* data = NULL;
        size_t size = core->savedataClone(core, &data);
        FILE* out = fopen(battery, "wb");
        if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0) {
            fprintf(stderr, "cannot write %s\n", battery);
            return 1;
        }
        free(data);
    }
    core->deinit(core);
    return 0;
}
