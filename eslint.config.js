// The linter of the web pages' modules: ESLint's recommended rules, for browser modules.
import js from "@eslint/js";
import globals from "globals";

export default [
    js.configs.recommended,
    {
        files: ["web/**/*.js"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "module",
            globals: globals.browser,
        },
    },
    {
        files: ["eslint.config.js"],
        languageOptions: { sourceType: "module" },
    },
];
