// Makes the published CenterNet person detector (trained and exported for a 512 x 512 input)
// run on a smaller square. The network is convolutional throughout, but the export froze the
// sizes that follow from its input into constants: the three upsampling targets of the head
// (1/16, 1/8 and 1/4 of the side), the width of the output map that turns a flat index into a
// cell (1/4 of the side) and the number of cells gathered from (its square). Each constant is
// checked against its 512 value first, so a changed package stops the build instead of
// shipping a detector that answers nonsense.

export const EXPORTED_SIDE = 512;

function sizedConstants(side) {
  const cells = side / 4;
  return {
    'tower_0/CenternetHead/c5_upsample/up_sampling2d/mul': [side / 16, side / 16],
    'tower_0/CenternetHead/c4_upsample/up_sampling2d_1/mul': [side / 8, side / 8],
    'tower_0/CenternetHead/c3_upsample/up_sampling2d_2/mul': [cells, cells],
    'tower_0/strided_slice_6': [cells],
    'tower_0/BatchGather/concat': [cells * cells, 4],
  };
}

const BYTES = { uint8: 1, uint16: 2, float16: 2 };

// `model` is the parsed model.json (changed in place), `weights` a Buffer of its one weight
// file (changed in place); `side` a multiple of 32 between 128 and 512.
export function resizeCenterNet(model, weights, side) {
  if (!Number.isInteger(side) || side % 32 !== 0 || side < 128 || side > EXPORTED_SIDE) {
    throw new Error('side ' + side + ' is not a multiple of 32 between 128 and ' + EXPORTED_SIDE);
  }
  const groups = model.weightsManifest;
  if (!Array.isArray(groups) || groups.length !== 1) throw new Error('weights are not one group');
  const was = sizedConstants(EXPORTED_SIDE);
  const now = sizedConstants(side);
  const seen = new Set();
  let offset = 0;
  for (const w of groups[0].weights) {
    const count = w.shape.reduce((a, b) => a * b, 1);
    const q = w.quantization;
    const size = count * (q ? BYTES[q.dtype] : 4);
    if (!size && count) throw new Error('weight ' + w.name + ' has an unknown quantization');
    if (was[w.name]) {
      if (w.dtype !== 'int32' || q || count !== was[w.name].length) throw new Error(w.name + ' is not the expected constant');
      was[w.name].forEach((v, i) => {
        if (weights.readInt32LE(offset + 4 * i) !== v) throw new Error(w.name + ' does not hold its 512 value');
      });
      now[w.name].forEach((v, i) => weights.writeInt32LE(v, offset + 4 * i));
      seen.add(w.name);
    }
    offset += size;
  }
  if (offset !== weights.length) throw new Error('weights hold ' + weights.length + ' bytes, the manifest describes ' + offset);
  for (const name of Object.keys(was)) if (!seen.has(name)) throw new Error(name + ' not found');
  const square = (dims) => {
    if (!Array.isArray(dims) || dims.length !== 4 || Number(dims[1].size) !== EXPORTED_SIDE || Number(dims[2].size) !== EXPORTED_SIDE) {
      throw new Error('the input is not ' + EXPORTED_SIDE + ' square');
    }
    dims[1].size = String(side);
    dims[2].size = String(side);
  };
  const input = model.signature && model.signature.inputs && model.signature.inputs['tower_0/images'];
  if (!input) throw new Error('no tower_0/images input');
  square(input.tensorShape.dim);
  const placeholders = model.modelTopology.node.filter((n) => n.op === 'Placeholder');
  if (placeholders.length !== 1) throw new Error('not one input');
  square(placeholders[0].attr.shape.shape.dim);
}
