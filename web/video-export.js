// A recording as an MP4 (H.264) or a WebM (VP9) video, made in the page: inkexport itself in
// its module replays it and gives every frame, as 4:2:0 planes at its time on the video's time
// line (apps/inkexport/video_page.cpp), to the sink here, which encodes it with the browser's
// own encoder (WebCodecs) and writes the file with the muxer (mediabunny.js, fetched when a
// video is first asked for). The frames and their times are those of the native program's
// video for the same options, its last picture again at the end so that the hold is kept.
import { runInkexport } from "./gif-export.js";
import { programFacts } from "./program-module.js";

// The video's time line counts retraces, as inkexport's; WebCodecs counts microseconds.
const TICKS_PER_SECOND = 60;
const microseconds = (ticks) => Math.round((ticks * 1e6) / TICKS_PER_SECOND);

// The colours of inkexport's planes: BT.709, limited range.
const COLOUR_SPACE = { primaries: "bt709", transfer: "bt709", matrix: "bt709", fullRange: false };

// Frames the encoder may hold before the export waits for it.
const QUEUE_MAX = 4;

// H.264 levels (the level_idc byte) by the largest frame in macroblocks and the most
// macroblocks a second; VP9 levels (ten times the level) by the samples of a frame.
const AVC_LEVELS = [
    [0x1e, 1620, 40500],
    [0x1f, 3600, 108000],
    [0x20, 5120, 216000],
    [0x28, 8192, 245760],
    [0x2a, 8704, 522240],
    [0x32, 22080, 589824],
    [0x33, 36864, 983040],
    [0x34, 36864, 2073600],
];
const VP9_LEVELS = [
    [10, 36864],
    [20, 122880],
    [21, 245760],
    [30, 552960],
    [31, 983040],
    [40, 2228224],
    [50, 8912896],
    [60, 35651584],
];

const hex = (n) => n.toString(16).padStart(2, "0");

// The codec strings to try for frames of width × height, best first: H.264 High, Main and
// Constrained Baseline (every phone plays the last); VP9 profile 0, 8 bits.
function codecsFor(format, width, height) {
    if (format === "mp4") {
        const blocks = Math.ceil(width / 16) * Math.ceil(height / 16);
        const [level] =
            AVC_LEVELS.find(
                ([, frame, second]) => blocks <= frame && blocks * TICKS_PER_SECOND <= second,
            ) ?? AVC_LEVELS.at(-1);
        return ["6400", "4d00", "42e0"].map((profile) => `avc1.${profile}${hex(level)}`);
    }
    const [level] =
        VP9_LEVELS.find(([, samples]) => width * height <= samples) ?? VP9_LEVELS.at(-1);
    return [`vp09.00.${String(level).padStart(2, "0")}.08`];
}

const FORMATS = {
    mp4: {
        name: "MP4",
        codec: "H.264",
        muxed: "avc",
        type: "video/mp4",
        options: (quantizer) => ({ avc: { quantizer } }),
        instead: "download the WebM, or the GIF",
    },
    webm: {
        name: "WebM",
        codec: "VP9",
        muxed: "vp9",
        type: "video/webm",
        options: (quantizer) => ({ vp9: { quantizer } }),
        instead: "download the GIF",
    },
};

// The encoder's configurations to try, best first: constant quality at inkexport's --crf where
// the browser has it, else a variable bit rate.
function configsFor(format, width, height) {
    const configs = [];
    for (const codec of codecsFor(format, width, height)) {
        const base = { codec, width, height, framerate: TICKS_PER_SECOND, latencyMode: "quality" };
        // The parameter sets in the stream, from which the muxer writes the MP4's index: the
        // description Firefox gives instead repeats each set's first byte, which no decoder reads.
        if (format === "mp4") base.avc = { format: "annexb" };
        configs.push({ ...base, bitrateMode: "quantizer" });
        // A drawing changes little from frame to frame: a tenth of a bit a pixel is plenty.
        configs.push({ ...base, bitrateMode: "variable", bitrate: width * height * 6 });
    }
    return configs;
}

// Whether `config` encodes: one real frame of its size, encoded and flushed, gives a chunk.
// Asking whether a configuration is supported is not enough: some browsers say yes and then
// fail on the first frame.
async function encodes(config, frameOptions) {
    let chunks = 0;
    let failed = false;
    let encoder;
    try {
        encoder = new VideoEncoder({ output: () => (chunks += 1), error: () => (failed = true) });
        encoder.configure(config);
        const { width, height } = config;
        const frame = new VideoFrame(new Uint8Array((width * height * 3) / 2), {
            format: "I420",
            codedWidth: width,
            codedHeight: height,
            timestamp: 0,
            colorSpace: COLOUR_SPACE,
        });
        encoder.encode(frame, { keyFrame: true, ...frameOptions });
        frame.close();
        await encoder.flush();
    } catch {
        failed = true;
    } finally {
        if (encoder && encoder.state !== "closed") encoder.close();
    }
    return chunks > 0 && !failed;
}

// The first configuration of `format` for width × height frames that encodes, with the options
// each frame is encoded with; null when there is none.
async function chooseEncoder(format, width, height, crf) {
    if (typeof VideoEncoder === "undefined") return null;
    for (const config of configsFor(format, width, height)) {
        const options = config.bitrateMode === "quantizer" ? FORMATS[format].options(crf) : {};
        if (await encodes(config, options)) return { config, options };
    }
    return null;
}

// A VP9 key frame of profile 0 whose header names no colour space (Firefox's encoder leaves it
// unknown) made to name BT.709, as the planes are. Decoders take the frame's own word over the
// file's; the field is three bits at a fixed place: after the frame's first byte and its
// 3-byte sync code. Any other frame is left as it is.
function nameVp9Colours(data) {
    // The first byte's top six bits: the frame marker, profile 0, a new frame, a key frame.
    const FIRST_BITS = 0xfc;
    const PROFILE_0_KEY_FRAME = 0x80;
    const UNKNOWN = 0;
    const BT709 = 2;
    if (data.length < 5 || (data[0] & FIRST_BITS) !== PROFILE_0_KEY_FRAME) return;
    if (data[1] !== 0x49 || data[2] !== 0x83 || data[3] !== 0x42) return;
    if (data[4] >> 5 === UNKNOWN) data[4] = (BT709 << 5) | (data[4] & 0x1f);
}

// What inkexport's page writer gives its frames to (Module.videoSink): it encodes them in turn,
// each with its duration once the next one's time is known, and muxes the chunks. Its calls
// come from the export as it runs; `busy()` makes the export wait, `error` ends it.
class VideoSink {
    constructor(format, muxer, bytes) {
        this.format = format;
        this.bytes = bytes;
        this.muxer = muxer;
        this.error = "";
        this.refused = ""; // the browser cannot encode this format at all
        this.starting = false;
        this.encoder = null;
        this.pending = null; // { frame, pts }: the frame given last, its duration not yet known
        this.frames = 0;
        this.writing = Promise.resolve();
        this.tag = null; // the recording's metadata tag, from inkexport's module
    }

    fail(e) {
        if (!this.error) this.error = String(e?.message || e);
    }

    begin(format, width, height, crf, keyEvery) {
        this.width = width;
        this.height = height;
        this.keyEvery = keyEvery;
        this.packed = new Uint8Array((width * height * 3) / 2); // a frame's planes, for frame()
        this.starting = true;
        this.start(format, width, height, crf)
            .catch((e) => this.fail(e))
            .finally(() => (this.starting = false));
    }

    async start(format, width, height, crf) {
        const kind = FORMATS[format];
        const chosen = await chooseEncoder(format, width, height, crf);
        if (!chosen) {
            this.refused =
                `this browser cannot encode ${kind.codec} video of ${width} × ${height}, ` +
                `which the ${kind.name} needs: ${kind.instead}`;
            this.fail(this.refused);
            return;
        }
        this.frameOptions = chosen.options;
        const m = this.muxer;
        this.output = new m.Output({
            // The index before the frames, so that phones and messaging apps play it as it comes.
            format:
                format === "mp4"
                    ? new m.Mp4OutputFormat({ fastStart: "in-memory", metadataFormat: "mdta" })
                    : new m.WebMOutputFormat(),
            target: new m.BufferTarget(),
        });
        this.source = new m.EncodedVideoPacketSource(kind.muxed);
        this.output.addVideoTrack(this.source);
        videoMetadata(this.output, this.tag);
        await this.output.start();
        this.encoder = new VideoEncoder({
            output: (chunk, meta) => this.write(chunk, meta),
            error: (e) => this.fail(e),
        });
        this.encoder.configure(chosen.config);
    }

    write(chunk, meta) {
        const packet = this.muxer.EncodedPacket.fromEncodedChunk(chunk);
        if (this.format === "webm" && packet.type === "key") nameVp9Colours(packet.data);
        // The planes are BT.709 of limited range whatever the encoder says; some (Firefox's)
        // say nothing, and the file would then not tell players how to show its colours.
        if (meta?.decoderConfig && !meta.decoderConfig.colorSpace?.matrix) {
            meta = { ...meta, decoderConfig: { ...meta.decoderConfig, colorSpace: COLOUR_SPACE } };
        }
        this.writing = this.writing
            .then(() => this.source.add(packet, meta))
            .catch((e) => this.fail(e));
    }

    // The planes at y, u and v of `heap` (inkexport's memory), shown from `pts`. They are put
    // side by side in one buffer of their own first: Firefox reads a frame's planes from the
    // start of the buffer it is given, whatever the layout says.
    frame(heap, y, u, v, pts) {
        const { width, height } = this;
        const luma = width * height;
        this.packed.set(heap.subarray(y, y + luma));
        this.packed.set(heap.subarray(u, u + luma / 4), luma);
        this.packed.set(heap.subarray(v, v + luma / 4), (luma * 5) / 4);
        const frame = new VideoFrame(this.packed, {
            format: "I420",
            codedWidth: width,
            codedHeight: height,
            timestamp: microseconds(pts),
            colorSpace: COLOUR_SPACE,
        });
        if (this.pending) this.encodePending(pts);
        this.pending = { frame, pts };
    }

    // The frame given last, lasting until `until`.
    encodePending(until) {
        const { frame, pts } = this.pending;
        const timed = new VideoFrame(frame, {
            timestamp: microseconds(pts),
            duration: microseconds(until) - microseconds(pts),
        });
        frame.close();
        this.pending = null;
        this.encoder.encode(timed, {
            keyFrame: this.frames % this.keyEvery === 0,
            ...this.frameOptions,
        });
        timed.close();
        this.frames += 1;
    }

    // The last picture once more at `again` (-1: not), and the video's end at `end`.
    end(again, end) {
        if (again >= 0) {
            const copy = new VideoFrame(this.pending.frame, { timestamp: microseconds(again) });
            this.encodePending(again);
            this.pending = { frame: copy, pts: again };
        }
        this.encodePending(end);
    }

    busy() {
        return this.starting || (this.encoder?.encodeQueueSize ?? 0) > QUEUE_MAX;
    }

    abandon() {
        this.pending?.frame.close();
        this.pending = null;
        if (this.encoder && this.encoder.state !== "closed") this.encoder.close();
        this.output?.cancel().catch(() => {});
        this.output = null;
    }

    // The finished file, once the encoder and the muxer are through.
    async finish() {
        await this.encoder.flush();
        await this.writing;
        if (this.error) throw new Error(this.error);
        await this.output.finalize();
        return new Blob([this.output.target.buffer], { type: FORMATS[this.format].type });
    }
}

// What the video carries besides its frames, set on the muxer's `output` before it starts: the
// recording it shows, in the tag inkexport's own videos carry it in (an MP4's `moov/udta/meta`
// of FFmpeg's keys, a WebM's SimpleTag), so that the video opens again as its recording.
function videoMetadata(output, tag) {
    if (tag) output.setMetadataTags({ raw: { [tag.name]: tag.text } });
}

// A Promise of the video of `bytes` as a Blob: options.format "mp4" (the default) or "webm",
// and inkexport's options for videos ({ speed, idleLimit, hold, scale, crf }). `onProgress`,
// `signal` and failures as for exportGif; where the browser cannot encode the format, it
// rejects with a message that says so and names the other downloads.
export async function exportVideo(
    bytes,
    options = {},
    { onProgress, signal, base = import.meta.url } = {},
) {
    const format = options.format ?? "mp4";
    const kind = FORMATS[format];
    if (!kind) throw new Error(`there is no video format "${format}": mp4 or webm`);
    signal?.throwIfAborted();
    const muxer = await import("./mediabunny.js");
    const sink = new VideoSink(format, muxer, bytes);
    sink.tag = (await programFacts("inkexport", base)).recordingTag(bytes);
    try {
        await runInkexport(bytes, options, `out.${format}`, {
            onProgress,
            signal,
            base,
            what: kind.name,
            module: { videoSink: sink },
        });
        return await sink.finish();
    } catch (e) {
        sink.abandon();
        if (sink.refused) throw new Error(sink.refused);
        throw e;
    }
}
