// Runs Khronos's glTF-Validator on one binary glTF file and prints its
// report's counts ("errors N warnings N"), each error and warning, and what
// the file holds as a reader sees it: one line per mesh with its name, its
// primitives' modes and materials and its extras, and one per material with
// its base color and alpha mode.
// Usage: node validate-gltf.js MODULE_DIR FILE
const path = require('path');
const fs = require('fs');
const validator = require(path.join(process.argv[2], 'gltf-validator'));
const bytes = fs.readFileSync(process.argv[3]);
validator.validateBytes(new Uint8Array(bytes), {maxIssues: 0})
    .then((report) => {
        const issues = report.issues;
        console.log(`errors ${issues.numErrors} warnings ${issues.numWarnings}`);
        for (const message of issues.messages) {
            if (message.severity <= 1) {
                console.log(`issue ${message.code} ${message.pointer || ''} ${message.message}`);
            }
        }
        const jsonLength = bytes.readUInt32LE(12);
        const gltf = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString('utf8'));
        for (const mesh of gltf.meshes || []) {
            const parts = mesh.primitives.map(
                (p) => `${p.mode}:${gltf.materials[p.material].name}:${gltf.accessors[p.indices].count}`);
            console.log(`mesh ${mesh.name} ${parts.join(' ')} ${JSON.stringify(mesh.extras)}` +
                        ` points ${gltf.accessors[mesh.primitives[0].attributes.POSITION].count}`);
        }
        for (const material of gltf.materials || []) {
            console.log(`material ${material.name} ` +
                        `${material.pbrMetallicRoughness.baseColorFactor.join(',')} ` +
                        `${material.alphaMode || 'OPAQUE'} ${material.emissiveFactor ? 'lit' : 'unlit'}`);
        }
    })
    .catch((error) => {
        console.log(`failed ${error}`);
        process.exit(1);
    });
