// Where a PDF places its images: enough of PDF for what Chromium writes (uncompressed or
// FlateDecode content streams, images drawn with "cm" and "Do", maybe inside form XObjects),
// to measure a printed picture in points. Not a general PDF reader.
import { inflateSync } from 'node:zlib';

function parse_objects(pdf) {
  const text = pdf.toString('latin1');
  const objects = new Map();
  const start = /(\d+)\s+(\d+)\s+obj\b/g;
  let m;
  while ((m = start.exec(text))) {
    const body_at = m.index + m[0].length;
    const end = text.indexOf('endobj', body_at);
    if (end < 0) break;
    let body = text.slice(body_at, end);
    let stream = null;
    const s = /\bstream\r?\n/.exec(body);
    if (s) {
      const data_at = body_at + s.index + s[0].length;
      const data_end = text.lastIndexOf('endstream', end);
      stream = { dict: body.slice(0, s.index), bytes: pdf.subarray(data_at, data_end) };
      body = stream.dict;
    }
    objects.set(Number(m[1]), { body, stream });
    start.lastIndex = end;
  }
  return objects;
}

function stream_text(object) {
  if (!object.stream) return '';
  let bytes = object.stream.bytes;
  if (/\/FlateDecode/.test(object.stream.dict)) bytes = inflateSync(bytes, { finishFlush: 2 });
  return bytes.toString('latin1');
}

// The "/Name N 0 R" entries of a sub-dictionary such as /XObject, following one indirection.
function named_references(objects, dict, key) {
  const found = new Map();
  let inner = null;
  const direct = new RegExp(`/${key}\\s*<<([^>]*)>>`).exec(dict);
  if (direct) inner = direct[1];
  else {
    const indirect = new RegExp(`/${key}\\s+(\\d+)\\s+\\d+\\s+R`).exec(dict);
    if (indirect && objects.has(Number(indirect[1]))) inner = objects.get(Number(indirect[1])).body;
  }
  if (!inner) return found;
  for (const r of inner.matchAll(/\/([^\s/<>[\]()]+)\s+(\d+)\s+\d+\s+R/g)) found.set(r[1], Number(r[2]));
  return found;
}

function resources_of(objects, dict) {
  const indirect = /\/Resources\s+(\d+)\s+\d+\s+R/.exec(dict);
  if (indirect) return objects.get(Number(indirect[1]))?.body || '';
  return dict;
}

const multiply = (m, n) => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];

function run_content(objects, content, resources, ctm, placed, depth) {
  const xobjects = named_references(objects, resources, 'XObject');
  const stack = [];
  const operands = [];
  // Strings and inline images do not matter here; numbers, names and operators do.
  const tokens = content.replace(/\((?:\\.|[^\\)])*\)/g, ' ').match(/\/[^\s/<>[\]()]+|[-+]?\d*\.?\d+(?:e[-+]?\d+)?|[A-Za-z'"*]+/g) || [];
  for (const t of tokens) {
    if (/^[-+]?\d*\.?\d+/.test(t)) operands.push(Number(t));
    else if (t[0] === '/') operands.push(t.slice(1));
    else {
      if (t === 'q') stack.push(ctm);
      else if (t === 'Q') ctm = stack.pop() || ctm;
      else if (t === 'cm' && operands.length >= 6) ctm = multiply(operands.slice(-6), ctm);
      else if (t === 'Do' && operands.length >= 1) {
        const number = xobjects.get(String(operands[operands.length - 1]));
        const object = objects.get(number);
        if (object && /\/Subtype\s*\/Image/.test(object.body)) {
          const [a, b, c, d, e, f] = ctm;
          const xs = [e, e + a, e + c, e + a + c];
          const ys = [f, f + b, f + d, f + b + d];
          placed.push({
            object: number,
            width: Math.hypot(a, b),
            height: Math.hypot(c, d),
            left: Math.min(...xs),
            bottom: Math.min(...ys),
            top: Math.max(...ys),
          });
        } else if (object && /\/Subtype\s*\/Form/.test(object.body) && depth < 8) {
          const matrix = /\/Matrix\s*\[([^\]]*)\]/.exec(object.body);
          const form_ctm = matrix ? multiply(matrix[1].trim().split(/\s+/).map(Number), ctm) : ctm;
          run_content(objects, stream_text(object), resources_of(objects, object.body), form_ctm, placed, depth + 1);
        }
      }
      operands.length = 0;
    }
  }
}

// Per page: { width, height (points, the media box), images: [{ width, height, left, bottom,
// top }] } in points from the page's bottom-left corner.
export function placed_images(pdf) {
  const objects = parse_objects(pdf);
  const pages = [];
  for (const [, object] of objects) {
    if (!/\/Type\s*\/Page\b/.test(object.body)) continue;
    const box = /\/MediaBox\s*\[([^\]]*)\]/.exec(object.body);
    const [x0, y0, x1, y1] = box ? box[1].trim().split(/\s+/).map(Number) : [0, 0, 0, 0];
    const images = [];
    const contents = /\/Contents\s+(\d+)\s+\d+\s+R/.exec(object.body);
    if (contents && objects.has(Number(contents[1])))
      run_content(objects, stream_text(objects.get(Number(contents[1]))), resources_of(objects, object.body),
                  [1, 0, 0, 1, 0, 0], images, 0);
    pages.push({ width: x1 - x0, height: y1 - y0, images });
  }
  return pages;
}
