"""corvane"""
